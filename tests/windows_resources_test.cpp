// The Windows build's .exe files carry what a Windows program carries: the
// version information Explorer shows, with the project's version, and the
// application manifest that makes them long-path aware and keeps them from
// being elevated. Read from the built files with the system's own API.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "test_paths.h"

namespace {

struct Command {
  const char* path;
  const char* name;
};
const std::vector<Command> kCommands = {{kD88cutPath, "d88cut"}, {kD88infoPath, "d88info"}};

std::wstring wide(const std::string& text) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), units);
  result.pop_back();
  return result;
}

// The string `key` of the US English, Unicode block of the version
// information; empty when there is none.
std::wstring versionString(const std::vector<char>& info, const std::string& key) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\040904B0\\" + wide(key);
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return L"";
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(WindowsResourcesTest, VersionInformationNamesTheProductAndItsVersion) {
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const std::wstring path = wide(command.path);
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    EXPECT_EQ(versionString(info, "ProductName"), L"d88cut");
    EXPECT_EQ(versionString(info, "ProductVersion"), wide(D88_PROJECT_VERSION));
    EXPECT_EQ(versionString(info, "FileVersion"), wide(D88_PROJECT_VERSION));
    EXPECT_EQ(versionString(info, "OriginalFilename"), wide(command.name) + L".exe");
    EXPECT_NE(versionString(info, "FileDescription"), L"");
    EXPECT_NE(versionString(info, "LegalCopyright").find(L"MIT License"), std::wstring::npos);

    // The numeric version, which installers compare, says the same.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string numeric = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numeric, D88_PROJECT_VERSION);
  }
}

TEST(WindowsResourcesTest, ManifestIsLongPathAwareAndAsksForNoElevation) {
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const HMODULE module =
        LoadLibraryExW(wide(command.path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no application manifest";
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    const std::string manifest(bytes, SizeofResource(module, found));
    FreeLibrary(module);
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">true</longPathAware>"),
              std::string::npos);
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("version=\"" D88_PROJECT_VERSION ".0\""), std::string::npos);
  }
}

}  // namespace
