// voxtool: turns the sources in content/ into the model files in assets/ and
// inspects model files. See VoxTool.hpp for the commands.

#include "tools/voxtool/VoxTool.hpp"

#include <iostream>

int main(int argc, char** argv) {
    return vb::voxtool::VoxTool::run(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
