// How the Windows build writes standard output and error: in pieces that the
// kind of handle takes, waiting out a pipe in non-blocking mode.
#ifndef PCTSWAP_PLATFORM_WINDOWS_WRITE_H
#define PCTSWAP_PLATFORM_WINDOWS_WRITE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pctswap::platform {

// The most bytes that one write gives the handle. The console of Windows 7
// fails a write of more than about 64 KB ("Not enough memory"), and pctswap
// writes up to a whole read block at once: a console takes pieces of at most
// 32,767 bytes, as other tools write to it, and a file, a pipe or any other
// device a whole block at once.
std::size_t largest_write(std::intptr_t handle);

// Writes every byte to the handle, no piece larger than largest. Returns 0,
// or the system's code for the error that stopped the write.
int write_in_pieces(std::intptr_t handle, std::string_view bytes,
                    std::size_t largest);

} // namespace pctswap::platform

#endif
