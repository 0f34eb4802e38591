// Tells whether the C library can load a locale: exits with 0 when setlocale
// takes NAME for LC_CTYPE, 1 when not. Built for another CPU and run under
// qemu-user, it shows whether that CPU's C library can read the host's locale
// files: a big-endian one cannot, as they are in the host's byte order.
//
// Usage: locale_probe NAME
#include <clocale>

int main(int argc, char **argv) {
  return argc == 2 && std::setlocale(LC_CTYPE, argv[1]) != nullptr ? 0 : 1;
}
