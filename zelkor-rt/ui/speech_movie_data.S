// The speech movie's bytes, embedded as read-only data. The build compiles the
// movie first and names the file in ZK_SPEECH_MOVIE_FILE; speech_movie.h declares
// the two symbols.
#if defined(__ELF__)
        .section .rodata
#else
        .section .rdata,"dr"
#endif
        .p2align 4
        .globl zk_speech_movie_bytes
zk_speech_movie_bytes:
        .incbin ZK_SPEECH_MOVIE_FILE
        .globl zk_speech_movie_end
zk_speech_movie_end:
        .byte 0

#if defined(__ELF__)
// Native test builds assemble this file too; their stack is not executable.
        .section .note.GNU-stack,"",@progbits
#endif
