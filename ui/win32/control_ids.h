// Identifiers of the dialog templates (dialogs.rc) and of their controls, shared by the templates and the
// code. Plain macros: the resource compiler reads this file too.
#pragma once

// Templates.
#define OVL_UPDATE_DIALOG 200
#define OVL_NOTICE_NO_SERVER_LIST 201
#define OVL_NOTICE_NOTHING_NEW 202
#define OVL_NOTICE_UNREACHABLE 203
#define OVL_NOTICE_NOTHING_SELECTED 204
#define OVL_ABOUT_BOX 205
#define OVL_CHECKING_WINDOW 206
#define OVL_MESSAGE_BOX 207

// Pictures.
#define OVL_PROGRAM_ICON 300
#define OVL_SIDE_PICTURE 301
#define OVL_SIDE_PICTURE_2X 302

// The update dialog's controls.
#define OVL_VERSION_LINE 1001
#define OVL_NOTES 1002
#define OVL_DESCRIPTION 1003
#define OVL_DOWNLOAD 1004
#define OVL_STATUS 1005
#define OVL_SIDE_PICTURE_BOX 1006
#define OVL_PROGRESS 1007
#define OVL_INSTRUCTION 1008
#define OVL_TREE 1009
#define OVL_COUNT_LABEL 1010
#define OVL_COUNT 1011
#define OVL_SERVER 1012
#define OVL_RUN_LINE 1013
#define OVL_FILE_LINE 1014
#define OVL_RUN_NOTE 1015
#define OVL_TREE_NAME 1016
#define OVL_NOTES_NAME 1017
#define OVL_PROGRESS_NAME 1018

// The message dialogs, the about box and the checking window.
#define OVL_MESSAGE_ICON 1101
#define OVL_MESSAGE_TEXT 1102
#define OVL_MESSAGE_DETAIL 1108
#define OVL_ABOUT_TITLE 1103
#define OVL_ABOUT_EDITION 1104
#define OVL_CHECKING_TEXT 1105
#define OVL_CHECKING_SERVER 1106
#define OVL_CHECKING_BAR 1107

// The system menu's entry that opens the about box (below 0xF000, a multiple of 16).
#define OVL_ABOUT_COMMAND 0x0010
