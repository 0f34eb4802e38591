// Where the program's output finally goes: a file or device, written by the
// platform layer, or a test's record of the writes.
#ifndef PCTSWAP_BYTE_SINK_H
#define PCTSWAP_BYTE_SINK_H

#include <string_view>

namespace pctswap {

// Puts bytes on a file or device as they are.
class RawOutput {
public:
  virtual ~RawOutput() = default;
  // Returns 0 once every byte is written, or the system's code for the
  // error that stopped the write.
  virtual int write_all(std::string_view bytes) = 0;
};

} // namespace pctswap

#endif
