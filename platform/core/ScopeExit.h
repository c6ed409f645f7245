#pragma once

#include <utility>

namespace velloran {

// Runs a clean-up step when the scope ends, however it ends.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F onExit) : onExit_(std::move(onExit)) {}
    ~ScopeExit() { onExit_(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

private:
    F onExit_;
};

} // namespace velloran
