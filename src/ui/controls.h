// Control ids of the main dialog and the meter's private messages; the
// meter's range is the extraction's (extract/progress_calls.h).
#pragma once
#include "extract/progress_calls.h"
#include "host/user.h"

constexpr int IDC_PROMPT = 101;
constexpr int IDC_OVERWRITE = 102;
constexpr int IDC_COMMANDTEXT = 103;
constexpr int IDC_HELPBUTTON = 104;
constexpr int IDC_FOLDERLABEL = 105;
constexpr int IDC_FOLDER = 106;
constexpr int IDC_STATUS = 109;
constexpr int IDC_RUNAFTER = 111;
constexpr int IDC_INFOBUTTON = 112;
constexpr int IDC_ARCHIVERBUTTON = 113;
constexpr int IDC_METER = 201;

constexpr host::UINT IDT_METER = 69;
constexpr host::UINT kMeterTimerPeriod = 500;  // milliseconds

constexpr host::UINT MTR_SETRANGE = host::WM_USER + 0;
constexpr host::UINT MTR_GETRANGE = host::WM_USER + 1;
constexpr host::UINT MTR_SETPOS = host::WM_USER + 2;
constexpr host::UINT MTR_GETPOS = host::WM_USER + 3;
