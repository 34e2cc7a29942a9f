#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "child_process.h"
#include "d88_builder.h"
#include "temp_dir.h"

const bool kHaveFifos = false;
const bool kHaveFileSizeLimit = false;
// Creating one needs a privilege that a user's test run doesn't have.
const bool kHaveSymlinks = false;
const bool kHaveClosedOutput = false;
const bool kHaveTerminals = false;
const bool kHaveUmask = false;
const char* const kFullDevice = nullptr;
const char* const kOpenFilesDir = nullptr;
const char* const kNullDevice = "NUL";
const char* const kNoArchivesText =
    "this build reads no archives: unpack it first, with Explorer's Extract All";
const int kDirectoryOpenErrno = EACCES;
const bool kHaveSignals = false;
const bool kHaveUnprivilegedRun = false;
const bool kRunsAsRoot = false;
const bool kPathsAreBytes = false;

int ansiCodePage() { return static_cast<int>(GetACP()); }

namespace {

// Quotes one argument so that the C runtime's parser of the child's command
// line gives it back unchanged: backslashes are literal except before a
// double quote.
std::string quoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char ch : arg) {
    if (ch == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(ch == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += ch;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + '"';
}

// UTF-8 text as the wide-character API takes it.
std::wstring wide(const std::string& text) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(units > 0 ? units : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), units);
  result.pop_back();  // the terminating zero
  return result;
}

HANDLE openInheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE handle = CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return handle;
}

// The child's console text with its CR LF line ends as "\n"; a line feed
// without its carriage return is marked.
std::string consoleLines(const Bytes& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool crBeforeLf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (crBeforeLf) continue;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) text += "[LF without CR]";
    text += static_cast<char>(bytes[i]);
  }
  return text;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                         const ProcessOptions& options) {
  if (options.fileSizeLimit) throw std::logic_error("Windows has no file-size limit");
  if (options.output != OutputTo::kCapture && options.output != OutputTo::kCombined) {
    throw std::logic_error("no such standard output on Windows");
  }
  // The child inherits this process's environment with the settings added.
  for (const std::string& setting : options.environment) _putenv(setting.c_str());
  std::string commandLine;
  for (const std::string& arg : argv)
    commandLine += (commandLine.empty() ? "" : " ") + quoteArgument(arg);

  const TempDir captures;
  const std::string outPath = captures.file("stdout");
  const std::string errPath = captures.file("stderr");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = openInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = openInheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = options.output == OutputTo::kCombined
                          ? startup.hStdOutput
                          : openInheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION child = {};
  // The wide-character API, so that the arguments and the directory may
  // hold any character, whatever the ANSI code page.
  std::wstring line = wide(commandLine);
  const std::wstring dir = workDir.wstring();
  // Under Wine on a busy machine, starting a process now and then fails for
  // a moment (seen once in several hundred starts); a few tries with a pause
  // ride over it, and a lasting failure still names its error code.
  BOOL started = FALSE;
  DWORD startError = 0;
  for (int attempt = 1; attempt <= 5 && !started; ++attempt) {
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                             &startup, &child);
    if (!started) {
      startError = GetLastError();
      Sleep(200 * attempt);
    }
  }
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  if (startup.hStdError != startup.hStdOutput) CloseHandle(startup.hStdError);
  if (!started) {
    throw std::runtime_error("cannot start " + argv.at(0) + " (error " +
                             std::to_string(startError) + ")");
  }

  ProcessResult result;
  const DWORD timeoutMs = static_cast<DWORD>(options.timeoutSeconds) * 1000;
  if (WaitForSingleObject(child.hProcess, timeoutMs) == WAIT_TIMEOUT) {
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, INFINITE);
  } else {
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    result.exitStatus = static_cast<int>(exitCode);
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  result.out = consoleLines(readFile(outPath));
  if (options.output != OutputTo::kCombined) result.err = consoleLines(readFile(errPath));
  return result;
}

void makeFifo(const std::string&) { throw std::logic_error("Windows has no FIFOs"); }

FifoWriter::FifoWriter(const std::string&, const std::string&) {
  throw std::logic_error("Windows has no FIFOs");
}

FifoWriter::~FifoWriter() = default;
