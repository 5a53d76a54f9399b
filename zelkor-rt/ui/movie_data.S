// The menu and speech movies' bytes, embedded as read-only data. The build
// compiles the movies first and names the files in ZK_MENU_MOVIE_FILE and
// ZK_SPEECH_MOVIE_FILE; menu_movie.h and speech_movie.h declare the symbols.
#if defined(__ELF__)
        .section .rodata
#else
        .section .rdata,"dr"
#endif
// One movie: its bytes between two symbols, and a NUL after them. (A
// preprocessor macro, not an assembler one: the assembler's would take the
// quotes off the file name.)
#define ZK_MOVIE(bytes, end, file) \
        .p2align 4; .globl bytes; bytes: .incbin file; .globl end; end: .byte 0
        ZK_MOVIE(zk_menu_movie_bytes, zk_menu_movie_end, ZK_MENU_MOVIE_FILE)
        ZK_MOVIE(zk_speech_movie_bytes, zk_speech_movie_end, ZK_SPEECH_MOVIE_FILE)

#if defined(__ELF__)
// Native test builds assemble this file too; their stack is not executable.
        .section .note.GNU-stack,"",@progbits
#endif
