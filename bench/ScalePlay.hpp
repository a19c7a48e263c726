#pragma once
// ScalePlay: generated models of any size and what playing them costs on the
// main thread: the set-up frame by frame, one cell, a bomb. The benchmarks
// (bench_scale_play, the scaling table) call these; each measurement runs in
// a whole headless colouring world of its own (the main scene, no window;
// simulated time at 48 frames a second, but for the set-up, which runs on the
// system clock as the game's window loop does).
//
//   Shape m = bench::makeModel(bench::ModelKind::Hollow, 1'000'000);
//   bench::SetupFigures s = bench::measureSetup(m, m.Size.y - 1);   // resumed at the top layer
//   bench::CellFigures c = bench::measureCells(m, 0, 2000);
//   double bomb = bench::measureBombMs(m, 0);
//
// The models are made here, not read from files: a solid box, a hollow box
// (walls as thin as fit the size, at most 256 a side), and a box half filled
// at random; twenty numbers in diagonal stripes.

#include "game/model/Shape.hpp"

#include <cstdint>
#include <string>

namespace vb::bench {

enum class ModelKind { Solid, Hollow, HalfRandom };
const char* kindName(ModelKind kind);

// A model of about `voxels` voxels (within a few percent), resumed nowhere
// (FinishedLayerID 0, no status).
Shape makeModel(ModelKind kind, int voxels, std::uint64_t seed = 1);
int voxelCount(const Shape& model);

struct SetupFigures {
    int frames = 0;           // from entering to playable
    double gameSeconds = 0;   // their time: real frames of at least 1/48 s (the window loop's pace)
    double maxFrameMs = 0;    // the longest frame's work
    double firstFrameMs = 0;  // the frame the model is entered in (the voxels are read)
    double cpuMs = 0;         // all the frames' work
    double cellsMs = 0;       // the same cells made in one go, without frames (the baseline):
    double beginMs = 0;       //   the voxels read,
    double buildMs = 0;       //   the cells made (then shown and shaded)
    bool playable = false;    // the set-up ended with the model open
};
// Enters `model` resumed at layer `finishedLayer` (its status empty) and runs
// frames until it is playable, on the system clock at 48 frames a second at
// most (a frame that works longer takes its own time), as the game does.
SetupFigures measureSetup(const Shape& model, int finishedLayer);

struct CellFigures {
    int cells = 0;
    double meanUs = 0, p99Us = 0, maxUs = 0; // one tile coloured, with all it does
    double cpuMeanUs = 0;                    // the same, in the thread's CPU time (no preemption)
    double driverMeanUs = 0;                 // the driver's colorCell, which finds its tile by position
    double rulesMeanUs = 0;                  // the session's rules alone, without the screen's part
};
// Colours up to `taps` tiles of the layer being coloured (never its last),
// one at a time as taps do, then as many through the driver's colorCell,
// then as many through the session's rules alone.
CellFigures measureCells(const Shape& model, int finishedLayer, int taps);

// The armed bomb meets a tile of the layer being coloured: every tile of its
// number is coloured and the prop ends. The milliseconds that takes, and the
// tiles it coloured.
struct BombFigures {
    double ms = 0;
    int tiles = 0;
    double unlightMs = 0; // of which: the layer's tiles put out as the prop ends
};
BombFigures measureBomb(const Shape& model, int finishedLayer);

} // namespace vb::bench
