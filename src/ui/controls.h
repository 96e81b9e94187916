// Control ids of the main dialog and the meter's private messages.
#pragma once
#include "host/host.h"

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

constexpr UINT IDT_METER = 69;
constexpr UINT kMeterTimerPeriod = 500;  // milliseconds
constexpr WPARAM kMeterRange = 100;

constexpr UINT MTR_SETRANGE = WM_USER + 0;
constexpr UINT MTR_GETRANGE = WM_USER + 1;
constexpr UINT MTR_SETPOS = WM_USER + 2;
constexpr UINT MTR_GETPOS = WM_USER + 3;
