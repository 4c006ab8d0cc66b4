/* The control identifiers of the program's dialog templates, each named and
   numbered here only. The resource script includes this header and so does
   the program's code (through app/control_ids.h), so both are plain #define
   lines with a number, which the resource compiler's preprocessor and the
   template parser read alike; the names are the ones the code uses. */
#ifndef SEEKPAD_CONTROL_IDS_H
#define SEEKPAD_CONTROL_IDS_H

/* MAIN: the search window. */
#define FileNameRadioId 101     /* Search by file name. */
#define FileContentsRadioId 102 /* Search by file contents. */
#define SearchTextId 103        /* The text to look for. */
#define DirectoryComboId 105    /* The directory to start in. */
#define RecentFindsId 107       /* The recent searches. */
#define FindButtonId 108        /* Starts a search. */
#define CancelButtonId 109      /* Saves the settings and ends the program. */
#define OptionsButtonId 110     /* Opens the options dialog. */
#define AboutButtonId 111       /* Opens the about dialog. */
#define ExtensionGroupId 112    /* The frame around the extension grid. */
/* Box 1 of the extension grid, which the program makes itself; box n is 300 + n. */
#define FirstExtensionBoxId 301

/* FINDLIST: one results window. */
#define ResultsListId 400   /* The files found. */
#define LaunchButtonId 401  /* Launches the selected file. */
#define ResultsCancelId 402 /* Closes the results window. */

/* ABOUTDIALOG. */
#define ProductNameId 601 /* The product's name and version. */
#define AboutTextId 602   /* The about text. */
#define AboutOkId 603     /* Closes the dialog. */
#define AboutIconId 604   /* The program's icon. */
#define NoticeTextId 605  /* The line under the text. */

/* OPTIONSDIALOG. */
#define AfterLaunchGroupId 701 /* The frame of the after-launch choice. */
#define NormalRadioId 702      /* Stay as is after a launch. */
#define MinimizeRadioId 703    /* Minimize after a launch. */
#define ExitRadioId 704        /* End the program after a launch. */
#define BeepGroupId 710        /* The frame of the beep choice. */
#define BeepOnRadioId 711      /* Beep for each file found. */
#define BeepOffRadioId 712     /* Stay quiet. */
#define OptionsOkId 720        /* Closes the dialog. */

#endif
