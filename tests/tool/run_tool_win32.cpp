#include <stdlib.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <sstream>

#include "run_tool.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string text = "\"";
  for (char c : arg) {
    if (c == '"') text += '\\';
    text += c;
  }
  return text + "\"";
}

HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void SetEnvironment(const std::string& name, const std::string& value) {
  // The C runtime's copy is what getenv reads, in this process and in the
  // DLLs that share its runtime; _putenv_s updates the system's as well. An
  // empty value removes the variable.
  _putenv_s(name.c_str(), value.c_str());
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env,
                   const std::string& scratchDir) {
  const std::string outPath = scratchDir + "/stdout.txt";
  const std::string errPath = scratchDir + "/stderr.txt";
  std::string commandLine = Quoted(program);
  for (const std::string& arg : args) commandLine += " " + Quoted(arg);

  ToolRun run;
  HANDLE out = Inheritable(outPath);
  HANDLE err = Inheritable(errPath);
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return run;
  // The child inherits this process's environment; the settings last for this run only.
  for (const auto& [name, value] : env) SetEnvironment(name, value);
  // Arguments are UTF-8; the wide call passes any file name as it is.
  std::wstring wideLine(static_cast<size_t>(MultiByteToWideChar(
                            CP_UTF8, 0, commandLine.c_str(), -1, nullptr, 0)),
                        L'\0');
  MultiByteToWideChar(CP_UTF8, 0, commandLine.c_str(), -1, wideLine.data(), static_cast<int>(wideLine.size()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, wideLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  for (const auto& [name, value] : env) SetEnvironment(name, "");
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  return run;
}
