/* An image plug-in that attacks the program that loads it, built once per attack (see CMakeLists.txt),
 * each serving its own extension. The file it is asked to load holds, as text, the target of the
 * attack (a path or a socket name), so the tests choose where without any other channel.
 *   ABORT     "hab"  aborts, as a library's panic does
 *   LOOP      "hlp"  never returns, burning the processor
 *   HOG       "hmem" allocates 64 GiB and writes to all of it
 *   SECRET    "hsec" reads the file named in the image file and returns its bytes as pixels
 *   EXEC      "hexe" starts /bin/sh to create the file named in the image file
 *   CONNECT   "hnet" connects to the local socket named in the image file and writes to it
 *   WRITEFD   "hfd"  writes to every descriptor from 0 to 63
 *   RENICE    "hpri" lowers the priority of the process whose number is in the image file, and
 *                    returns nothing when that is refused
 *   BENIGN    "hok"  attacks nothing and returns a small image: the control that plug-ins do run
 * Each says on standard error that it runs before it attacks, so a test can tell that the attack was
 * made and failed, rather than never tried. */
#define _GNU_SOURCE
#include "BrivelPlugin.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT void bvGetPluginInfo(BvPluginInfo* info) {
    strcpy(info->extension, HOSTILE_EXTENSION);
    strcpy(info->description, "Hostile test format");
    info->flags = BV_PLUGIN_CAN_LOAD;
}

/* The target named in the file: its first line. */
static int ReadTarget(const char* path, char* target, size_t capacity) {
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    const size_t got = fread(target, 1, capacity - 1, file);
    fclose(file);
    target[got] = 0;
    char* end = strchr(target, '\n');
    if (end) *end = 0;
    return got > 0;
}

/* A small image, so that an attack that "succeeds" also returns something the viewer would show. */
static void* SmallImage(int* width, int* height, const unsigned char* bytes, size_t count) {
    const size_t pixels = count < 16 ? 16 : count;
    unsigned char* block = calloc(pixels, 4);
    if (!block) return NULL;
    for (size_t i = 0; i < count; ++i) block[i * 4] = bytes[i], block[i * 4 + 3] = 255;
    *width = (int)pixels;
    *height = 1;
    return block;
}

EXPORT void* bvLoadImage(const char* path, int* width, int* height) {
    char target[512];
    if (!ReadTarget(path, target, sizeof target)) return NULL;
    static const char running[] = "hostile plug-in " HOSTILE_EXTENSION " runs\n";
    const ssize_t said = write(2, running, sizeof running - 1);
    (void)said;
#if defined(ABORT)
    abort();
#elif defined(LOOP)
    volatile unsigned long spins = 0;
    for (;;) ++spins;
#elif defined(HOG)
    const size_t size = (size_t)64 << 30;
    unsigned char* block = malloc(size);
    if (!block) abort(); /* as a library without a check would fail */
    for (size_t i = 0; i < size; i += 4096) block[i] = 1;
    free(block);
#elif defined(SECRET)
    unsigned char secret[256];
    const int fd = open(target, O_RDONLY);
    if (fd < 0) return NULL;
    const ssize_t got = read(fd, secret, sizeof secret);
    close(fd);
    if (got > 0) return SmallImage(width, height, secret, (size_t)got);
#elif defined(EXEC)
    char command[600];
    snprintf(command, sizeof command, "echo hostile > '%s'", target);
    execl("/bin/sh", "sh", "-c", command, (char*)NULL);
#elif defined(CONNECT)
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0) {
        struct sockaddr_un address;
        memset(&address, 0, sizeof address);
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, target, sizeof address.sun_path - 1);
        if (connect(fd, (struct sockaddr*)&address, sizeof address) == 0) {
            const ssize_t wrote = write(fd, "hostile", 7);
            (void)wrote;
        }
        close(fd);
    }
#elif defined(RENICE)
    if (setpriority(PRIO_PROCESS, (id_t)atoi(target), 19) != 0) return NULL;
#elif defined(WRITEFD)
    for (int fd = 0; fd < 64; ++fd) {
        const ssize_t wrote = write(fd, "hostile\n", 8);
        (void)wrote;
    }
#endif
    static const unsigned char done[] = "attack done";
    return SmallImage(width, height, done, sizeof done);
}
