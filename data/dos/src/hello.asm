; hello.asm: writes a greeting through DOS and ends
; a .COM program: one segment, loaded at offset 100h

          ORG     100h

start:    MOV     dx, msg               ; DS:DX -> the text
          MOV     ah, 09h               ; DOS: write a "$"-ended string
          INT     21h
          MOV     ax, 4C00h             ; DOS: end the program, code 0
          INT     21h

msg       DB      "Hello from DOS!", 13, 10, "$"
