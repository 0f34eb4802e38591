// The Windows platform layer against the real system: how the input is
// opened and shared, the paths it is opened by, where a pipe ends, and the
// form of the system's messages.
#include "platform/platform.h"
#include "platform/windows_path.h"

#include <gtest/gtest.h>

#include <algorithm>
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
