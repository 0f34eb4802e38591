// The Windows platform layer against the real system: how the input is
// opened and shared, which input is a device, the paths it is opened by, where
// a pipe ends, the pieces that the output is written in, and the form of the
// system's messages.
#include "platform/platform.h"
#include "platform/windows_path.h"
#include "platform/windows_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>
#include <windows.h>

namespace pctswap {
namespace {

// A file of its own in the temporary folder, removed afterwards.
class WindowsPlatformTest : public ::testing::Test {
protected:
  void SetUp() override {
    char folder[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    char name[MAX_PATH];
    ASSERT_NE(GetTempFileNameA(folder, "pct", 0, name), 0u);
    path_ = name;
  }
  void TearDown() override { DeleteFileA(path_.c_str()); }

  HANDLE open_elsewhere(DWORD access, DWORD share) {
    return CreateFileA(path_.c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  std::string path_;
};

TEST_F(WindowsPlatformTest, OpensAFileThatAnotherProcessIsWriting) {
  HANDLE writer =
      open_elsewhere(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  platform::InputFile file;
  EXPECT_TRUE(platform::open_input(path_.c_str(), file));
  EXPECT_FALSE(file.is_device);
  if (file.handle != -1) {
    EXPECT_TRUE(platform::close_input(file));
  }
  CloseHandle(writer);
}

// Whether the input is a character device decides where a Ctrl-Z ends it.
TEST_F(WindowsPlatformTest, OnlyACharacterDeviceOpensAsADevice) {
  std::string pipe_name =
      "\\\\.\\pipe\\pctswap-device-" + std::to_string(GetCurrentProcessId());
  HANDLE pipe =
      CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND,
                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  struct Case {
    std::string path;
    bool device;
  };
  const Case cases[] = {
      {"NUL", true}, {"nul", true}, {path_, false}, {pipe_name, false}};
  for (const Case &c : cases) {
    platform::InputFile file;
    ASSERT_TRUE(platform::open_input(c.path.c_str(), file)) << c.path;
    EXPECT_EQ(file.is_device, c.device) << c.path;
    EXPECT_TRUE(platform::close_input(file));
  }
  CloseHandle(pipe);
}

TEST_F(WindowsPlatformTest, CannotOpenWhatIsHeldWithoutSharing) {
  HANDLE holder = open_elsewhere(GENERIC_WRITE, 0);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  platform::InputFile file;
  EXPECT_FALSE(platform::open_input(path_.c_str(), file));
  CloseHandle(holder);
}

TEST_F(WindowsPlatformTest, CannotOpenAFolder) {
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  platform::InputFile file;
  EXPECT_FALSE(platform::open_input(folder, file));
}

// The system decodes a narrow path from the ANSI code page, whatever it is.
TEST_F(WindowsPlatformTest, OpensANameWithLettersOfTheAnsiCodePage) {
  std::string name = path_ + "-caf\xE9\xC0\xFF.txt";
  HANDLE created = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  CloseHandle(created);
  platform::InputFile file;
  EXPECT_TRUE(platform::open_input(name.c_str(), file));
  if (file.handle != -1) {
    EXPECT_TRUE(platform::close_input(file));
  }
  DeleteFileA(name.c_str());
}

TEST(WindowsLongPathTest, LongFullPathsTakeTheExtendedForm) {
  const std::wstring name(300, L'n');
  const std::wstring fits(MAX_PATH - 1 - 3, L'f'); // with "C:\", one short
  struct Case {
    std::wstring full;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"C:\\dir\\file.txt", L"C:\\dir\\file.txt"},
      {L"C:\\" + fits, L"C:\\" + fits},
      {L"C:\\" + fits + L"g", L"\\\\?\\C:\\" + fits + L"g"},
      {L"C:\\" + name, L"\\\\?\\C:\\" + name},
      {L"\\\\server\\share\\" + name, L"\\\\?\\UNC\\server\\share\\" + name},
      // Already in a form that has no length limit, or not a file's path.
      {L"\\\\?\\C:\\" + name, L"\\\\?\\C:\\" + name},
      {L"\\\\?\\UNC\\server\\share\\" + name,
       L"\\\\?\\UNC\\server\\share\\" + name},
      {L"\\\\.\\pipe\\" + name, L"\\\\.\\pipe\\" + name},
      {L"", L""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(platform::long_path_form(c.full), c.expected) << c.full.size();
}

// Relative paths resolve against a folder of the test's choosing.
class WindowsPathToOpenTest : public ::testing::Test {
protected:
  void SetUp() override {
    wchar_t saved[MAX_PATH], folder[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
    saved_ = saved;
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder));
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, folder), 0u);
    current_ = folder;
  }
  void TearDown() override { SetCurrentDirectoryW(saved_.c_str()); }

  std::wstring saved_;
  std::wstring current_; // without a backslash at its end
};

TEST_F(WindowsPathToOpenTest, OnlyPathsTooLongForThePlainFormChange) {
  const std::string a(250, 'a'), b(100, 'b'), n(300, 'n');
  const std::wstring wa(a.begin(), a.end()), wn(n.begin(), n.end());
  struct Case {
    std::string path;
    std::wstring expected;
  };
  const Case cases[] = {
      // Short paths go to the system as typed.
      {"in.txt", L"in.txt"},
      {"dir/../in.txt", L"dir/../in.txt"},
      {"C:/dir/in.txt", L"C:/dir/in.txt"},
      {"", L""},
      // Long ones are made full as the system makes them: separators,
      // "." and "..", the trailing dots and spaces of a name.
      {a + "/" + b + "/../in.txt",
       L"\\\\?\\" + current_ + L"\\" + wa + L"\\in.txt"},
      {"./" + a + "\\.\\" + b + "\\..\\in.txt. .",
       L"\\\\?\\" + current_ + L"\\" + wa + L"\\in.txt"},
      {"C:/" + n + "/in.txt", L"\\\\?\\C:\\" + wn + L"\\in.txt"},
      {"C:\\" + n + "\\in.txt", L"\\\\?\\C:\\" + wn + L"\\in.txt"},
      {"//server/share/" + n, L"\\\\?\\UNC\\server\\share\\" + wn},
      {"\\\\server\\share\\" + n, L"\\\\?\\UNC\\server\\share\\" + wn},
      // Paths in a form without the limit stay as typed.
      {"\\\\?\\C:\\x/" + n, L"\\\\?\\C:\\x/" + wn},
      {"\\??\\C:\\" + n, L"\\??\\C:\\" + wn},
      {"\\\\.\\pipe\\" + n, L"\\\\.\\pipe\\" + wn},
  };
  for (const Case &c : cases)
    EXPECT_EQ(platform::path_to_open(c.path.c_str()), c.expected) << c.path;
}

TEST(WindowsPipeTest, APipeWhoseWriterHasGoneEnds) {
  HANDLE reader, writer;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  DWORD written;
  ASSERT_TRUE(WriteFile(writer, "abc", 3, &written, nullptr));
  CloseHandle(writer);

  platform::InputFile file;
  file.handle = reinterpret_cast<std::intptr_t>(reader);
  char buffer[16];
  int error = 0;
  EXPECT_EQ(platform::read_input(file, buffer, sizeof buffer, error), 3);
  EXPECT_EQ(platform::read_input(file, buffer, sizeof buffer, error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(platform::close_input(file));
}

std::intptr_t handle_value(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

// Each write into a pipe in message mode is one message, and each read takes
// one whole: the messages are the pieces of the write.
class MessagePipe {
public:
  MessagePipe() {
    std::string name =
        "\\\\.\\pipe\\pctswap-pieces-" + std::to_string(GetCurrentProcessId());
    reader_ =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND,
                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                         1, 0, 1 << 20, 0, nullptr);
    writer_ = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  }
  ~MessagePipe() {
    CloseHandle(writer_);
    CloseHandle(reader_);
  }
  bool opened() const {
    return reader_ != INVALID_HANDLE_VALUE && writer_ != INVALID_HANDLE_VALUE;
  }
  std::intptr_t writer() const { return handle_value(writer_); }

  // Writes bytes through write_in_pieces while a thread reads the pipe, and
  // returns the sizes of the pieces, and all that came, in bytes.
  std::vector<std::size_t> pieces(std::string_view bytes, std::size_t largest,
                                  std::string &received) {
    std::vector<std::size_t> sizes;
    std::size_t expected = bytes.size();
    std::thread reader([&] {
      std::vector<char> buffer(1 << 21);
      DWORD count;
      while (received.size() < expected &&
             ReadFile(reader_, buffer.data(), static_cast<DWORD>(buffer.size()),
                      &count, nullptr)) {
        sizes.push_back(count);
        received.append(buffer.data(), count);
      }
    });
    int error = platform::write_in_pieces(writer(), bytes, largest);
    reader.join();
    EXPECT_EQ(error, 0);
    return sizes;
  }

private:
  HANDLE reader_;
  HANDLE writer_;
};

TEST(WindowsWriteTest, NoPieceIsLargerThanTheLargestWrite) {
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7 + i / 251);
  using Sizes = std::vector<std::size_t>;
  struct Case {
    std::size_t size;
    std::size_t largest;
    Sizes pieces;
  };
  const Case cases[] = {
      {100000, 32767, {32767, 32767, 32767, 1699}},
      {65534, 32767, {32767, 32767}},
      {32768, 32767, {32767, 1}},
      {32767, 32767, {32767}},
      {1, 32767, {1}},
      {200000, 1u << 30, {200000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, at most " +
                 std::to_string(c.largest));
    MessagePipe pipe;
    ASSERT_TRUE(pipe.opened());
    std::string received;
    EXPECT_EQ(pipe.pieces(std::string_view(bytes).substr(0, c.size), c.largest,
                          received),
              c.pieces);
    EXPECT_TRUE(received == bytes.substr(0, c.size));
  }
}

// Anything but a console takes a whole read block (128 KiB) in one write.
TEST(WindowsWriteTest, FilesPipesAndDevicesTakeAWholeBlock) {
  HANDLE pipe_reader, pipe_writer;
  ASSERT_TRUE(CreatePipe(&pipe_reader, &pipe_writer, nullptr, 0));
  char folder[MAX_PATH], name[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "pct", 0, name), 0u);
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  HANDLE null_device =
      CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  struct Case {
    const char *kind;
    HANDLE handle;
  };
  for (const Case &c : {Case{"pipe", pipe_writer}, Case{"file", file},
                        Case{"NUL", null_device}}) {
    EXPECT_NE(c.handle, INVALID_HANDLE_VALUE) << c.kind;
    EXPECT_GE(platform::largest_write(handle_value(c.handle)), 128u << 10)
        << c.kind;
    CloseHandle(c.handle);
  }
  CloseHandle(pipe_reader);
}

// Run with a terminal as standard output (ctest runs it through script), which
// Wine makes the process's console. Wine's console takes a write of any size;
// the console of Windows 7 fails one larger than about 64 KB.
TEST(WindowsConsoleTest, ConsoleTakesPiecesThatEveryWindowsTakes) {
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE console = GetStdHandle(which);
    DWORD mode;
    ASSERT_TRUE(GetConsoleMode(console, &mode))
        << "standard output and error must be a console here";
    std::size_t largest = platform::largest_write(handle_value(console));
    EXPECT_LE(largest, 32767u);
    EXPECT_GE(largest, 4096u);
  }
  platform::StandardStream out(platform::StandardStream::output);
  EXPECT_EQ(out.write_all(std::string(100000, 'x') + "\r\n"), 0);
}

TEST(WindowsErrorTextTest, IsOneLineWithoutTheLineBreak) {
  for (DWORD code : {ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_NO_DATA,
                     ERROR_BROKEN_PIPE, ERROR_HANDLE_EOF}) {
    std::string text = platform::error_text(static_cast<int>(code));
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find('\r'), std::string::npos) << code;
    EXPECT_NE(text.back(), '\n') << code;
    EXPECT_NE(text.back(), ' ') << code;
  }
  EXPECT_EQ(platform::error_text(0x2FFFFFFF), "Unknown error 805306367");
}

TEST(WindowsEnvironmentTest, EntriesComeFromTheProcess) {
  ASSERT_TRUE(SetEnvironmentVariableA("PCTSWAP_Test_Entry", "a=b"));
  std::vector<std::string_view> entries = platform::environment_entries();
  EXPECT_NE(std::find(entries.begin(), entries.end(), "PCTSWAP_Test_Entry=a=b"),
            entries.end());
}

} // namespace
} // namespace pctswap
