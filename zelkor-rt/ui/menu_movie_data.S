// The menu movie's bytes, embedded as read-only data. The build compiles the
// movie first and names the file in ZK_MENU_MOVIE_FILE; menu_movie.h declares
// the two symbols.
#if defined(__ELF__)
        .section .rodata
#else
        .section .rdata,"dr"
#endif
        .p2align 4
        .globl zk_menu_movie_bytes
zk_menu_movie_bytes:
        .incbin ZK_MENU_MOVIE_FILE
        .globl zk_menu_movie_end
zk_menu_movie_end:
        .byte 0

#if defined(__ELF__)
// Native test builds assemble this file too; their stack is not executable.
        .section .note.GNU-stack,"",@progbits
#endif
