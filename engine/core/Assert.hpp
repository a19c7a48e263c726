#pragma once
// VB_ASSERT: catches programmer misuse of an engine or game API. The condition
// carries its own explanation: VB_ASSERT(p && "why this is wrong and what to do").
// Asserts stay on in every build: a broken invariant is reported where it breaks.

namespace vb::detail {
[[noreturn]] void assertFailed(const char* expr, const char* file, int line);
}

#define VB_ASSERT(cond) ((cond) ? (void)0 : ::vb::detail::assertFailed(#cond, __FILE__, __LINE__))
