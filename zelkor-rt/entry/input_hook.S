// zelkor_input_hook: the detour the host installs in place of the game's
// cheat-input handler. It must be invisible to both sides: whatever the game
// passed in the argument registers reaches the game's handler unchanged, and
// the handler returns straight to the game's caller (we jump, not call).
//
// Frame (Windows x64; on entry rsp is 8 below a 16-byte boundary):
//   rsp+0x00..0x1f  home area for the C++ step
//   rsp+0x20..0x3f  rcx, rdx, r8, r9
//   rsp+0x40..0x7f  xmm0..xmm3 (16-byte aligned)
//   rsp+0x80..0x87  padding that brings rsp back to a 16-byte boundary
        .intel_syntax noprefix
        .text
        .p2align 4
        .globl zelkor_input_hook
zelkor_input_hook:
        sub     rsp, 0x88
        mov     [rsp + 0x20], rcx
        mov     [rsp + 0x28], rdx
        mov     [rsp + 0x30], r8
        mov     [rsp + 0x38], r9
        movaps  [rsp + 0x40], xmm0
        movaps  [rsp + 0x50], xmm1
        movaps  [rsp + 0x60], xmm2
        movaps  [rsp + 0x70], xmm3
        call    zelkor_input_hook_step
        movaps  xmm3, [rsp + 0x70]
        movaps  xmm2, [rsp + 0x60]
        movaps  xmm1, [rsp + 0x50]
        movaps  xmm0, [rsp + 0x40]
        mov     r9, [rsp + 0x38]
        mov     r8, [rsp + 0x30]
        mov     rdx, [rsp + 0x28]
        mov     rcx, [rsp + 0x20]
        add     rsp, 0x88
        // ZELKOR_LINK.game_handler (offset 24): the game's own handler.
        jmp     qword ptr [rip + ZELKOR_LINK + 24]

#if defined(__ELF__)
// Native test builds assemble this file too; their stack is not executable.
        .section .note.GNU-stack, "", @progbits
#endif
