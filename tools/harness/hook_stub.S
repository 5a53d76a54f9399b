# The two ends of a frame's cheat-input call: the caller stub, which calls
# zelkor_input_hook with known argument registers (and two stack arguments)
# the way the game would, and the fake game handler the hook jumps to, which
# writes down every argument it sees.
#
# The handler finds its record through r12: r12 is callee-saved, so a hook
# that keeps the calling convention hands it on unchanged. A pointer outside
# the record array is counted instead of followed.
#
# Record layout (HookRecord in hook_calls.h):
#   0 calls, 8 rcx, 16 rdx, 24 r8, 32 r9, 40..103 xmm0..xmm3,
#   104 stack5, 112 stack6, 120 rsp seen, 128 rsp expected,
#   136 callee-saved difference, 144 result
# Call block (HookCallBlock): 0 rcx, 8 rdx, 16 r8, 24 r9, 32..95 xmm0..xmm3,
#   96 stack5, 104 stack6, 112 record pointer

        .intel_syntax noprefix
        .text

        .set PAT_RBX, 0x5a4b0b0b0b0b0b01
        .set PAT_RBP, 0x5a4b0b0b0b0b0b02
        .set PAT_RSI, 0x5a4b0b0b0b0b0b03
        .set PAT_RDI, 0x5a4b0b0b0b0b0b04
        .set PAT_R13, 0x5a4b0b0b0b0b0b05
        .set PAT_R14, 0x5a4b0b0b0b0b0b06
        .set PAT_R15, 0x5a4b0b0b0b0b0b07
        .set HANDLER_MARKER, 0x5a4b48414e444c52
        .set BAD_RECORD_MARKER, 0x5a4b4241445245af
        .set RECORDS_BYTES, 64 * 152

# u64 zk_call_hook_stub(void* hook, const HookCallBlock* block)
        .globl zk_call_hook_stub
        .def zk_call_hook_stub; .scl 2; .type 32; .endef
        .seh_proc zk_call_hook_stub
zk_call_hook_stub:
        push rbx
        .seh_pushreg rbx
        push rbp
        .seh_pushreg rbp
        push rsi
        .seh_pushreg rsi
        push rdi
        .seh_pushreg rdi
        push r12
        .seh_pushreg r12
        push r13
        .seh_pushreg r13
        push r14
        .seh_pushreg r14
        push r15
        .seh_pushreg r15
        sub rsp, 56
        .seh_stackalloc 56
        .seh_endprologue
        # [rsp+0..31] shadow space, [rsp+32] stack5, [rsp+40] stack6, [rsp+48] block
        mov [rsp+48], rdx
        mov rax, rcx
        mov r10, rdx
        mov r11, [r10+96]
        mov [rsp+32], r11
        mov r11, [r10+104]
        mov [rsp+40], r11
        mov r12, [r10+112]
        lea r11, [rsp-8]
        mov [r12+128], r11
        movdqu xmm0, [r10+32]
        movdqu xmm1, [r10+48]
        movdqu xmm2, [r10+64]
        movdqu xmm3, [r10+80]
        movabs rbx, PAT_RBX
        movabs rbp, PAT_RBP
        movabs rsi, PAT_RSI
        movabs rdi, PAT_RDI
        movabs r13, PAT_R13
        movabs r14, PAT_R14
        movabs r15, PAT_R15
        mov rcx, [r10+0]
        mov rdx, [r10+8]
        mov r8, [r10+16]
        mov r9, [r10+24]
        call rax
        mov r10, [rsp+48]
        mov r11, [r10+112]
        xor ecx, ecx
        movabs rdx, PAT_RBX
        xor rdx, rbx
        or rcx, rdx
        movabs rdx, PAT_RBP
        xor rdx, rbp
        or rcx, rdx
        movabs rdx, PAT_RSI
        xor rdx, rsi
        or rcx, rdx
        movabs rdx, PAT_RDI
        xor rdx, rdi
        or rcx, rdx
        movabs rdx, PAT_R13
        xor rdx, r13
        or rcx, rdx
        movabs rdx, PAT_R14
        xor rdx, r14
        or rcx, rdx
        movabs rdx, PAT_R15
        xor rdx, r15
        or rcx, rdx
        mov rdx, r12
        xor rdx, r11
        or rcx, rdx
        mov [r11+136], rcx
        mov [r11+144], rax
        add rsp, 56
        pop r15
        pop r14
        pop r13
        pop r12
        pop rdi
        pop rsi
        pop rbp
        pop rbx
        ret
        .seh_endproc

# The game's cheat-input handler (a leaf: no stack of its own).
        .globl zk_fake_game_handler
        .def zk_fake_game_handler; .scl 2; .type 32; .endef
zk_fake_game_handler:
        lea r11, [rip+zk_hook_records]
        mov r10, r12
        sub r10, r11
        cmp r10, RECORDS_BYTES
        jae 1f
        mov [r12+8], rcx
        mov [r12+16], rdx
        mov [r12+24], r8
        mov [r12+32], r9
        movdqu [r12+40], xmm0
        movdqu [r12+56], xmm1
        movdqu [r12+72], xmm2
        movdqu [r12+88], xmm3
        mov r10, [rsp+40]
        mov [r12+104], r10
        mov r10, [rsp+48]
        mov [r12+112], r10
        mov [r12+120], rsp
        lock inc qword ptr [r12]
        movabs rax, HANDLER_MARKER
        ret
1:
        lock inc qword ptr [rip+zk_hook_bad_records]
        movabs rax, BAD_RECORD_MARKER
        ret
