// The floor of reading what a playing time needs, for each file named:
// open, fstat, 4 KiB at the start, 4 KiB at the end, close; for a file whose
// ID3v2 tag is longer than the first read, one more 4 KiB where the tag ends
// (where the audio starts). Prints the number of files and bytes read, so
// the work cannot be skipped.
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
        const ssize_t got = pread(fd, head, 4096, 0);
        bytes += got;
        if (got >= 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
            const long long tag = 10 + ((head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F));
            if (tag > 4096 && tag < st.st_size)
                bytes += pread(fd, head, 4096, tag);
        }
        bytes += pread(fd, tail, 4096, st.st_size > 4096 ? st.st_size - 4096 : 0);
        close(fd);
    }
    std::printf("%d files, %lld bytes\n", argc - 1, bytes);
    std::free(head);
    std::free(tail);
    return 0;
}
