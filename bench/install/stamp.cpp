// The screen saver that the benchmark installs: it notes the moment it
// starts (the performance counter, which every Wine process reads from the
// same clock), its process id and how it was started, in the log named by BENCH_STAMP_LOG,
// and ends. The payloads are this program with random bytes appended.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now); // first, so that nothing below is counted
    char log[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("BENCH_STAMP_LOG", log, sizeof log);
    if (length == 0 || length >= sizeof log)
        return 3;
    char line[1400];
    int used = wsprintfA(line, "qpc=%I64d\tpid=%lu\tcommandLine=", now.QuadPart, GetCurrentProcessId());
    lstrcpynA(line + used, GetCommandLineA(), sizeof line - used - 2);
    lstrcatA(line, "\n");
    // Opened for appending, retried while another writer holds the file.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file =
            CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, line, lstrlenA(line), &written, nullptr);
            CloseHandle(file);
            return 0;
        }
        Sleep(5);
    }
    return 4;
}
