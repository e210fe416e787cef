// The least a rendering of a file can cost: its bytes, already made, copied
// to standard output in chunks of 64 KiB. The limit of varn_pit's streamed
// renderings, run as a program like them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int in = open(argv[1], O_RDONLY);
    if (in < 0) return 1;
    static char chunk[1 << 16];
    for (;;) {
        const ssize_t n = read(in, chunk, sizeof chunk);
        if (n < 0) return 1;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(STDOUT_FILENO, chunk + done, static_cast<size_t>(n - done));
            if (w <= 0) return 1;
            done += w;
        }
    }
    close(in);
    return 0;
}
