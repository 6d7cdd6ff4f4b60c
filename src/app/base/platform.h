#pragma once

#include <QString>

#include <optional>
#include <typeinfo>

namespace malvek {

// The readable, namespace-qualified name of a C++ type ("malvek::UserError").
QString type_full_name(const std::type_info& type);

// The name without its namespaces ("UserError").
QString type_short_name(const std::type_info& type);

// The process's memory in bytes: what is resident now and the most that was resident so far.
struct ProcessMemory {
    long long resident = 0;
    long long peak = 0;
};
// None where the system does not tell.
std::optional<ProcessMemory> process_memory();
// Starts the peak over from what is resident now; false where the system cannot.
bool reset_peak_memory();

// Whether a process of that id is running on this computer (another user's counts).
bool process_running(long long pid);
// Lets that process bring its window forward: Windows keeps the foreground for the program the
// user started last.
void allow_foreground(long long pid);

// What a process that reads outside files may take before the system ends it.
struct ProcessLimits {
    long long address_space = 0;  // bytes
    int cpu_seconds = 0;
    int wall_seconds = 0;
};
// Holds this process to the limits (a job object on Windows), as far as the system lets it, and has
// a crash end it quietly, without a core file or a system dialog.
void limit_this_process(const ProcessLimits& limits);

// Hands the pages of a large block back to the system a few megabytes at a time, before it is
// freed: freeing hundreds of megabytes at once holds the process's address space long enough for
// the window's thread to stand still when it needs memory meanwhile. The block reads as zeros
// afterwards. Nothing where the system offers no such call.
void give_back_pages(void* data, long long size);

// What tells the disk a file or folder lies on from another (a plugged-in stick from the folder
// left where it is mounted): none for a path that does not exist or a system that does not say.
std::optional<QString> device_id(const QString& path);

// What tells one file from another on its disk, whatever its name: the device and the inode, the
// volume and the file index on Windows. A file renamed over another's place has another one; a file
// copied over keeps it. None for a path that does not exist or cannot be asked.
std::optional<QString> file_identity(const QString& path);

// Flushes what the system holds of an open file to the device; false when it cannot, as a disk
// that fills only then does.
bool sync_to_device(int fd);

// What writing a new file of `bytes` bytes at `path` met; the file is removed again.
enum class WriteProbe {
    Written,
    Full,    // the disk has no room: for the bytes, or for one more file
    Denied,  // the folder or the disk may not be written
    Failed,  // any other refusal
};
WriteProbe probe_write(const QString& path, long long bytes);

// Has the heap take its first `bytes` of pages from the system while the process only waits for its
// standard input, and keep the pages it is given back later: a child started ahead of its work then
// does that work without the system handing it each new page. Stops as soon as input is there, so a
// child given its work at once loses nothing. Nothing where the system offers no such control.
void warm_heap_until_input(long long bytes);

// Standard input and output carry bytes unchanged (Windows would turn line ends into pairs).
void binary_std_streams();

}  // namespace malvek
