; hello.asm: writes a greeting and exits
; x86-64 Linux, nasm syntax, no libc

          SECTION .data
msg       DB      "Hello, world!", 10   ; the text and a line feed
len       EQU     $ - msg               ; its length in bytes

          SECTION .text
          GLOBAL  _start
_start:   MOV     rax, 1                ; write(2) is syscall 1
          MOV     rdi, 1                ; to standard output
          LEA     rsi, [rel msg]        ; from msg
          MOV     rdx, len              ; len bytes
          SYSCALL
          MOV     rax, 60               ; exit(2) is syscall 60
          XOR     edi, edi              ; with status 0
          SYSCALL
