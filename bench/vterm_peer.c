/* The yardstick of the console engine benchmark: feeds a file to libvterm's screen (25 x 80,
 * 8-bit characters) in 64 KiB writes, as vrlansi feeds it to the console engine. */
#include <stdio.h>
#include <vterm.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 1;
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    static char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) vterm_input_write(vt, chunk, n);
    fclose(f);
    vterm_free(vt);
    return 0;
}
