#!/usr/bin/env python3
"""The layer check passes on the project and fails on a tree with a deliberate
back-include, a sideways include and a folder that is in no layer."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check-layers")
ROOT = os.path.dirname(HERE)

LAYERS = """# Architecture

```layers
engine/core
engine/input engine/audio
game/model
game/pages
```
"""


def tree(files):
    d = tempfile.TemporaryDirectory()
    with open(os.path.join(d.name, "ARCHITECTURE.md"), "w") as f:
        f.write(LAYERS)
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(d.name, path)), exist_ok=True)
        with open(os.path.join(d.name, path), "w") as f:
            f.write(text)
    return d


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def test_the_project_keeps_its_layers(self):
        r = run(ROOT)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_includes_that_point_down_pass(self):
        with tree({"game/pages/Page.cpp": '#include "game/model/M.hpp"\n#include "engine/core/Log.hpp"\n',
                   "game/model/M.hpp": '#include "engine/input/Input.hpp"\n#include <vector>\n',
                   "engine/input/Input.hpp": '#include "engine/core/Log.hpp"\n'}) as d:
            self.assertEqual(run(d).returncode, 0)

    def test_faults_are_named(self):
        cases = [
            ("up", {"game/model/M.cpp": '#include "game/pages/Page.hpp"\n'},
             "game/model/M.cpp:1: includes game/pages/Page.hpp, up from game/model to game/pages"),
            ("engine to game", {"engine/core/Log.cpp": '\n#include "game/model/M.hpp"\n'},
             "engine/core/Log.cpp:2: includes game/model/M.hpp, up from engine/core to game/model"),
            ("sideways", {"engine/audio/A.cpp": '#include "engine/input/Input.hpp"\n'},
             "engine/audio/A.cpp:1: includes engine/input/Input.hpp, sideways from engine/audio to engine/input"),
            ("no layer", {"game/story/S.cpp": '#include "engine/core/Log.hpp"\n'},
             "game/story/S.cpp: its folder is in no layer of ARCHITECTURE.md"),
        ]
        for what, files, message in cases:
            with self.subTest(what), tree(files) as d:
                r = run(d)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stdout)

    def test_test_code_may_build_a_whole_world(self):
        with tree({"game/model/M_test.cpp": '#include "game/pages/Page.hpp"\n',
                   "game/model/ModelTestWorld.hpp": '#include "game/pages/Page.hpp"\n'}) as d:
            self.assertEqual(run(d).returncode, 0)


if __name__ == "__main__":
    unittest.main()
