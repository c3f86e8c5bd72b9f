#include "tools/vrtool_engine.h"

void VrtoolLoadEngine(NConfig& engine, std::string const& config, std::string const& root) {
    std::string folder = config.find('/') == std::string::npos ? "." : config.substr(0, config.rfind('/'));
    engine.load(config.c_str(), (root.empty() ? folder + "/.." : root).c_str());
}
