// Resource and control identifiers, shared by the dialog and its resource script.
#pragma once

#define IDD_MAIN 101
#define IDI_FLOPPY 102
#define IDC_QUIT 1001
#define IDC_LOG 1002
