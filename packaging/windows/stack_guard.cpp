// The stack protector's guard and its failure for pctswap.exe, in place of
// those of MinGW's libssp, which draws the guard through CryptGenRandom and
// so would make the program load ADVAPI32.dll and what that DLL loads at
// every start. The guard is drawn as Microsoft's compiler draws its /GS
// cookie, from what KERNEL32.dll tells of this process and moment, and from
// addresses that ASLR places anew each run. A failure ends the process at
// once with the status of Microsoft's compiler for a smashed stack, running
// no more of its code. The checked copies of _FORTIFY_SOURCE stay libssp's
// and report through __chk_fail, here too.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

extern "C" {

std::uintptr_t __stack_chk_guard;

[[noreturn]] void __stack_chk_fail() {
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  std::abort();
}

[[noreturn]] void __chk_fail() { __stack_chk_fail(); }

} // extern "C"

namespace {

// Runs among the first constructors, before any code that the guard
// protects could have put it on a stack; unprotected itself, since it
// changes the guard that a check at its own end would compare.
[[gnu::constructor(101), gnu::no_stack_protector]] void draw_stack_guard() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  std::uint64_t guard =
      (std::uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime) ^
      std::uint64_t(counter.QuadPart) ^
      std::uint64_t(GetCurrentProcessId()) << 32 ^ GetCurrentThreadId() ^
      GetTickCount64() ^ reinterpret_cast<std::uintptr_t>(&counter) ^
      reinterpret_cast<std::uintptr_t>(&__stack_chk_guard);
  // A guard that begins with a zero byte stops a string copy at it.
  __stack_chk_guard =
      static_cast<std::uintptr_t>(guard) & ~std::uintptr_t(0xFF);
}

} // namespace
