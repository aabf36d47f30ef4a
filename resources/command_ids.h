#pragma once
// Command ids of the program: menu entries, toolbar buttons and keys carry one of these
// through QAction::data(). One enum for the whole program so that ids never collide;
// folders that add windows add their ids here.

namespace qv {

enum Cmd : int {
    // File menu.
    CmdFileOpen = 57601,
    CmdFileSave = 25069,
    CmdFilePrintSetup = 57606,
    CmdFilePrint = 25059,
    CmdAppExit = 57665,

    // Edit menu and the caret and clipboard keys of the history.
    CmdEditUndo = 25076,
    CmdEditCopy = 57634,
    CmdEditCut = 57635,
    CmdEditPaste = 57637,
    CmdPasteKey = 25281, // ctrl+v of the main keys
    CmdDeleteKey = 25360, // Delete of the main keys
    CmdZeroOutsideKey = 25362, // F9 of the main keys
    CmdDeleteChar = 25527, // Delete, translated for the selected windows
    CmdReturn = 25020,
    CmdCaretLeft = 20333,
    CmdCaretRight = 25411,
    CmdCaretUp = 25514,
    CmdCaretDown = 25194,

    // View menu.
    CmdViewDesktop = 25164,
    CmdViewHistory = 25518,
    CmdViewStatusBar = 59393,
    CmdViewScript = 25519,
    CmdViewToolBar = 59392,
    CmdViewEquationBar = 25517,

    // Data menu.
    CmdSelectAll1d = 25547,
    CmdSelectAll2d = 25548,
    CmdSelectAllXy = 25550,
    CmdSelectAllRgb = 25551,
    CmdView1d = 25161,
    CmdView2d = 25162,
    CmdViewRgb = 25166,
    CmdViewXy = 25167,
    CmdAllocate = 25163,
    CmdWaveInversion = 25165,
    CmdEquation = 25021,

    // Tool openers.
    CmdToolAxis = 25001,
    CmdToolCaption = 25003,
    CmdToolFilter = 25022,
    CmdToolFormat = 25037,
    CmdToolFt = 25039,
    CmdToolLines = 25046,
    CmdToolPipe = 25058,
    CmdToolRename = 25066,
    CmdToolResolution = 25067,
    CmdToolScroll = 25070,
    CmdToolShift = 25071,
    CmdToolUnits = 25077,
    CmdToolUnwrap = 25078,
    CmdToolWindow = 25079,
    CmdToolZoom = 25080,
    CmdToolWaveDir = 20841,

    // Options menu: display forms at a page.
    CmdOptions1dDisplay = 25382,
    CmdOptions1dAxis = 25383,
    CmdOptions2dDisplay = 25384,
    CmdOptionsRgbDisplay = 25385,
    CmdOptionsXyDisplay = 25386,
    CmdOptionsXyAxis = 25387,

    // Window menu.
    CmdWindowArrange = 57649,
    CmdWindowCascade = 57650,
    CmdWindowTile = 57651,
    CmdWindowRefresh = 25520,
    CmdWindowAlignTop = 25552,
    CmdWindowAlignLeft = 25553,
    CmdNextWindow = 57680,
    CmdPrevWindow = 57681,

    // Help menu.
    CmdHelpQuilvar = 25207,
    CmdHelpFramework = 25208,
    CmdHelpAbout = 57664,
};

} // namespace qv
