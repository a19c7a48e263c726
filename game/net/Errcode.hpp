#pragma once
// Errcode: the outcome of one download, as the loaders keep it: OK once the
// picture arrived, FAIL when it did not, 0 while it is under way.

namespace vb {

struct Errcode {
    static constexpr int OK = 10000;
    static constexpr int FAIL = 10001;
    int code = 0;
};

} // namespace vb
