// Each stage builds its whole result before the next one starts, so that no
// state crosses a block boundary except where the rules themselves say so.
#include "reference_model.h"

#include <cstddef>

namespace pctswap_model {
namespace {

const char kCtrlZ = '\x1a';

// The bytes that reach the line-end translation: a file or pipe ends at its
// first Ctrl-Z; a device block is cut at its own first Ctrl-Z, and a block
// that is empty or begins with Ctrl-Z ends the input.
std::string delivered_bytes(const std::vector<std::string> &blocks,
                            bool device) {
  std::string bytes;
  for (const std::string &block : blocks) {
    if (block.empty())
      return bytes;
    if (device && block[0] == kCtrlZ)
      return bytes;
    for (char byte : block) {
      if (byte == kCtrlZ) {
        if (!device)
          return bytes;
        break;
      }
      bytes += byte;
    }
  }
  return bytes;
}

// Letter case as the C locale has it: A to Z are a to z, no other byte
// changes. The fuzzer that uses this model runs in the C locale, so this is
// the whole rule there.
char fold(char byte) {
  if (byte >= 'A' && byte <= 'Z')
    return static_cast<char>(byte - 'A' + 'a');
  return byte;
}

bool same_ignoring_case(const std::string &a, const std::string &b,
                        std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (fold(a[i]) != fold(b[i]))
      return false;
  return true;
}

// The first entry, in order, that is longer than the name, holds "=" right
// after the name's length and begins with the name, case ignored. Entries
// that begin with "=" are not variables.
bool look_up(const std::vector<std::string> &environment,
             const std::string &name, std::string &value) {
  for (const std::string &entry : environment) {
    if (!entry.empty() && entry[0] == '=')
      continue;
    std::size_t n = name.size();
    if (entry.size() > n && entry[n] == '=' &&
        same_ignoring_case(entry, name, n)) {
      value = entry.substr(n + 1);
      return true;
    }
  }
  return false;
}

} // namespace

std::string read_text(const std::vector<std::string> &blocks, bool device) {
  std::string bytes = delivered_bytes(blocks, device);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
      continue;
    text += bytes[i];
  }
  return text;
}

std::string expand(const std::vector<std::string> &environment,
                   const std::string &text) {
  std::string out;
  bool collecting = false;
  std::string name;
  for (char byte : text) {
    if (!collecting) {
      if (byte == '%')
        collecting = true;
      else
        out += byte;
    } else if (byte == '%') {
      std::string value;
      if (look_up(environment, name, value))
        out += value;
      else
        out += "%" + name + "%";
      name.clear();
      collecting = false;
    } else if (byte == ' ') {
      out += "%" + name + " ";
      name.clear();
      collecting = false;
    } else if (byte != '\0') {
      name += byte;
    }
  }
  if (collecting)
    out += "%" + name;
  return out;
}

std::string write_text(const std::string &bytes) {
  std::string out;
  for (char byte : bytes) {
    if (byte == '\n')
      out += '\r';
    out += byte;
  }
  return out;
}

std::string expected_output(const std::vector<std::string> &environment,
                            const std::vector<std::string> &blocks,
                            bool device) {
  return write_text(expand(environment, read_text(blocks, device)));
}

} // namespace pctswap_model
