# Calls the function given in rdi with the frame-pointer register holding a value that is no
# frame, as code built without frame pointers may while it calls back into the program: the
# frame chain of whatever is called breaks off here. Its unwind table lets exceptions pass.
  .text
  .globl vt_call_without_frame_pointer
  .type vt_call_without_frame_pointer, @function
vt_call_without_frame_pointer:
  .cfi_startproc
  push %rbp
  .cfi_adjust_cfa_offset 8
  .cfi_rel_offset %rbp, 0
  mov $16, %ebp
  call *%rdi
  pop %rbp
  .cfi_adjust_cfa_offset -8
  .cfi_restore %rbp
  ret
  .cfi_endproc
  .size vt_call_without_frame_pointer, .-vt_call_without_frame_pointer
  .section .note.GNU-stack,"",@progbits
