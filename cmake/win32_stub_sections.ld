/* Added to the linker's own layout of the Windows stub (INSERT keeps the
   rest of it). The call frame tables that libgcc's 64-bit division brings
   along are dropped: the stub throws no exceptions and nothing in it walks
   the stack, and on their own they cost a section of 512 bytes in the
   file. A rule placed here is matched before the linker's own. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) }
}
INSERT AFTER .text;
