#include "platform/runtime/command.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "platform/runtime/wide_text_windows.h"

namespace runtime {
namespace {

// A line that starts the command processor by its bare name gets the system's own
// cmd.exe as the program to start: left to the search, a cmd.exe in the current folder
// (the program's folder, where anyone may drop files) would run in its place.
std::wstring SystemCommandProcessor(const std::wstring& line) {
  constexpr std::wstring_view kName = L"cmd.exe";
  if (line.size() <= kName.size() || line[kName.size()] != L' ') return {};
  for (size_t i = 0; i < kName.size(); ++i) {
    if (std::towlower(line[i]) != kName[i]) return {};
  }
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(folder, length) + L"\\cmd.exe";
}

// A job object that ends every process in it when its last handle closes: this
// program's, which the system closes when the program dies, however it dies. The handle
// is not inheritable, so no process of the job keeps the job alive.
HANDLE CreateKillOnCloseJob() {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// Ends whatever still runs in the job and waits until nothing does.
void EndJob(HANDLE job) {
  TerminateJobObject(job, 1);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  while (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr) &&
         accounting.ActiveProcesses > 0) {
    Sleep(5);
  }
}

CommandResult NotStarted(DWORD error) { return {kCommandNotStarted, SystemErrorText(error)}; }

}  // namespace

// The script and every process it starts run in a job of their own, which ends them all
// when the script ends (whatever it left running) and when this program dies.
CommandResult RunCommand(std::string_view command_line) {
  const std::wstring line = Utf8ToWide(command_line);
  const std::wstring program = SystemCommandProcessor(line);
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  const HANDLE job = CreateKillOnCloseJob();
  if (job == nullptr) return NotStarted(GetLastError());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job: nothing it starts runs outside.
  if (!CreateProcessW(program.empty() ? nullptr : program.c_str(), buffer.data(), nullptr, nullptr,
                      FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)) {
    const DWORD error = GetLastError();
    CloseHandle(job);
    return NotStarted(error);
  }
  if (!AssignProcessToJobObject(job, process.hProcess)) {
    const DWORD error = GetLastError();
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(job);
    return NotStarted(error);
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  EndJob(job);
  CloseHandle(job);
  return {static_cast<int>(code), {}};
}

}  // namespace runtime
