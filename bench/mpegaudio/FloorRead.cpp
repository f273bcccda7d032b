// The floor of reading what a playing time needs, for each file named:
// open, fstat, 4 KiB at the start, 4 KiB at the end, close. Prints the
// number of files and bytes read, so the work cannot be skipped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Page-aligned, as the reader's buffers are.
    auto* head = static_cast<unsigned char*>(std::aligned_alloc(4096, 4096));
    auto* tail = static_cast<unsigned char*>(std::aligned_alloc(4096, 4096));
    long long bytes = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        fstat(fd, &st);
        bytes += pread(fd, head, 4096, 0);
        bytes += pread(fd, tail, 4096, st.st_size > 4096 ? st.st_size - 4096 : 0);
        close(fd);
    }
    std::printf("%d files, %lld bytes\n", argc - 1, bytes);
    std::free(head);
    std::free(tail);
    return 0;
}
