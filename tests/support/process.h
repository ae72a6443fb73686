// Runs a program as a process, as a script would: arguments in (UTF-8),
// standard output and standard error to files, the exit status back.
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qv::testing {

struct Redirection {
  std::string input;   // a file for standard input; empty: none (an empty input)
  std::string output;  // a file for standard output, made or emptied
  std::string error;   // a file for standard error; the same name as `output` shares it
};

#ifdef _WIN32

inline std::wstring WideOf(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// One argument quoted so that the program's start-up code splits it back out.
inline std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// Runs `program` with `arguments` in `folder`; the exit status, or -1.
inline int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const Redirection& files) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto open = [&](const std::string& name, bool write) {
    if (name.empty()) {
      return ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
    }
    return ::CreateFileW(WideOf(name).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE input = open(files.input, false);
  const HANDLE output = open(files.output, true);
  const HANDLE error = files.error == files.output ? output : open(files.error, true);
  std::wstring command_line = QuotedArgument(WideOf(program));
  for (const std::string& argument : arguments)
    command_line += L" " + QuotedArgument(WideOf(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  const std::wstring wide_folder = WideOf(folder);
  const BOOL started =
      ::CreateProcessW(WideOf(program).c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, wide_folder.c_str(), &startup, &process);
  ::CloseHandle(input);
  ::CloseHandle(output);
  if (error != output) ::CloseHandle(error);
  if (!started) return -1;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

#else

// Runs `program` with `arguments` in `folder`; the exit status, or -1.
inline int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const Redirection& files) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(125);
    const int in_fd = ::open(files.input.empty() ? "/dev/null" : files.input.c_str(), O_RDONLY);
    const int out_fd = ::open(files.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = files.error == files.output
                           ? out_fd
                           : ::open(files.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(125);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(126);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace qv::testing
