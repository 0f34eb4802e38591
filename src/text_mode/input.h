// The text mode of the Windows console on the input side: a CR LF pair reaches
// the scanner as LF, which the scans over the input take care of as they go,
// and a Ctrl-Z ends the input, as told here.
#ifndef PCTSWAP_TEXT_MODE_INPUT_H
#define PCTSWAP_TEXT_MODE_INPUT_H

#include <string_view>

namespace pctswap {

inline constexpr char kCtrlZ = '\x1a';

// Whether the input goes on after a block in which a Ctrl-Z was read at
// ctrl_z. A disk file or a pipe ends at its first Ctrl-Z. A character device,
// such as a terminal, delivers one block per read; a Ctrl-Z there cuts short
// only its own block, and ends the input only when it begins the block.
inline bool input_goes_on_after(const char *ctrl_z, std::string_view block,
                                bool device) {
  return device && ctrl_z != block.data();
}

} // namespace pctswap

#endif
