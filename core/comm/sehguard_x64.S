/* SehGuardInvoke(fn, arg) for x64: calls fn(arg) inside a frame whose
   language handler is SehGuardFrameHandler. When an exception leaves fn
   unhandled, the handler unwinds to SehGuardResume with rax = 1. */
        .text
        .p2align 4
        .globl  SehGuardInvoke
        .def    SehGuardInvoke; .scl 2; .type 32; .endef
        .seh_proc SehGuardInvoke
SehGuardInvoke:
        subq    $40, %rsp
        .seh_stackalloc 40
        .seh_endprologue
        movq    %rcx, %rax
        movq    %rdx, %rcx
        callq   *%rax
        xorl    %eax, %eax
        .globl  SehGuardResume
SehGuardResume:
        nop
        addq    $40, %rsp
        ret
        .seh_handler SehGuardFrameHandler, @except
        .seh_endproc
