// The Windows platform layer against the real system: how the input is
// opened and shared, where a pipe ends, and the form of the system's
// messages.
#include "platform/platform.h"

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
