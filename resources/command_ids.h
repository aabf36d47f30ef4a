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
    CmdWindowAlignZero = 25554, // the frame to the top-left corner of the area
    CmdNextWindow = 57680,
    CmdPrevWindow = 57681,

    // Menu entries that the main frame handles around the views.
    CmdBackgroundColor = 25238, // "&1d functions/background...": colour dialog, then 25002
    CmdRoiColor = 25290, // "roi/color": colour dialog, then 25412
    CmdZeroInsideAll2d = 25231,
    CmdZeroOutsideAll2d = 25233,

    // View commands: what the views run, from their menus and toolbars directly or from
    // the main frame's forwarding.
    CmdDefineAngle = 25000,
    CmdBackgroundChanged = 25002, // the kind's background colour changed
    CmdPointer = 25017, // mouse mode: pointer (deselect)
    CmdDuplicate = 25018,
    CmdChannelI = 25040,
    CmdChannelIq = 25044,
    CmdChannelMag = 25047,
    CmdChannelMagPhase = 25051,
    CmdModePan = 25052,
    CmdChannelPhase = 25053,
    CmdDefineProfile = 25060,
    CmdChannelQ = 25061,
    CmdSpin = 25073,
    CmdTimeArrival = 25075,
    CmdEditXRange = 25082, // 1-D: an edit grid on the x range
    CmdCropRoi1d = 25081,
    CmdZeroInsidePlane1d = 25089,
    CmdZeroOutsidePlane1d = 25090,
    CmdCropChannelR = 25092,
    CmdCropChannelG = 25093,
    CmdCropChannelB = 25094,
    CmdEditRoiFirst = 25095, // "edit/angles" .. "edit/y roi": an edit grid on the ROI array
    CmdEditRoiLast = 25102,
    CmdLineWidthFirst = 25103, // "set line 10 wide", "set line 1 wide" .. "set line 5 wide"
    CmdLineWidthLast = 25108,
    CmdPlotProfile = 25109,
    CmdReselectFirst = 25110, // "reselect/angle" .. "reselect/y"
    CmdReselectLast = 25118,
    CmdZeroInside = 25120,
    CmdZeroOutside = 25122,
    CmdAddDraw = 25125,
    CmdAddEllipse = 25126,
    CmdAddRect = 25127,
    CmdUndoAdd = 25128,
    CmdAddX = 25129,
    CmdAddY = 25130,
    CmdPlotAllPlanes = 25131,
    CmdPlotAllZ = 25132,
    CmdAnglesDegrees = 25133,
    CmdAnglesRadians = 25134,
    CmdLockAxis = 25153,
    CmdCtrlDown = 25156,
    CmdCtrlReturn = 25157,
    CmdCtrlLeft = 25158,
    CmdCtrlRight = 25159,
    CmdCtrlUp = 25160,
    CmdEditDataFirst = 25195, // "edit data" of the first, second and third array
    CmdEditDataLast = 25198,
    CmdEnterMovesDown = 25199,
    CmdEnterMovesRight = 25200,
    CmdPasteBinary = 25202,
    CmdLockFirst = 25216, // "lock angle" .. "lock y"
    CmdLockLast = 25222,
    CmdOrientFirst = 25394, // orientation modes
    CmdOrientLast = 25403,
    CmdOverlayInfo = 25390, // F8
    CmdDefineEllipse = 25414,
    CmdDrawRoi = 25413,
    CmdRoiColorChanged = 25412,
    CmdHistogramPlane = 25415,
    CmdBinsFirst = 25416,
    CmdBins100 = 25416, // "set bin number/100 bins" .. "integer bins"
    CmdBins256 = 25417,
    CmdBins50 = 25418,
    CmdBins512 = 25419,
    CmdBinsInteger = 25421,
    CmdBinsLast = 25421,
    CmdHistogramVolume = 25420,
    CmdHistogramPerPlane = 25422,
    CmdMinMaxPlane = 25424,
    CmdMinMaxVolume = 25425,
    CmdMinMaxPlaneLines = 25426,
    CmdMinMaxAllLines = 25427,
    CmdMinMaxPerSlice = 25428,
    CmdDefineRect = 25429,
    CmdRoiSelectAll = 25430,
    CmdMeanStdPlane = 25431,
    CmdMeanStdVolume = 25432,
    CmdMeanStdPlaneLines = 25433,
    CmdMeanStdAllLines = 25434,
    CmdMeanStdPerSlice = 25435,
    CmdDefineX = 25436,
    CmdDefineY = 25437,
    CmdModeZoom = 25438,
    CmdScrollFirst = 25452, // scroll periods, all, backward, next, forward, prior, stop, axes
    CmdScrollLast = 25469,
    CmdScroll100ms = 25452, // the scroll periods
    CmdScroll10s = 25453,
    CmdScroll1s = 25454,
    CmdScroll200ms = 25455,
    CmdScroll2s = 25456,
    CmdScroll500ms = 25457,
    CmdScroll50ms = 25458,
    CmdScroll5s = 25459,
    CmdScrollAll = 25460, // "scroll/scroll all"
    CmdScrollBackward = 25461,
    CmdScrollNext = 25462,
    CmdScrollForward = 25463,
    CmdScrollPrior = 25464,
    CmdScrollStop = 25465,
    CmdScrollInT = 25466, // "scroll/in t", then u, v and z
    CmdScrollInU = 25467,
    CmdScrollInV = 25468,
    CmdScrollInZ = 25469,
    CmdSelectRoiColor = 25470, // the kind's ROI colour dialog, then the look
    CmdUnitsFirst = 25503,
    CmdUnitsLast = 25512,
    CmdUnwrapKey = 25513, // F7: "unwrap" in the unwrap tool
    CmdCloseDeleteData = 25515,
    CmdCloseKeepData = 25516,
    CmdViewBackground = 25525, // x-y: the view's own background colour
    CmdZeroOutsideKeyView = 25528,
    CmdZoomPresetFirst = 25529, // 100%, 200%, 25%, 400%, 50%
    CmdZoomPresetLast = 25533,
    CmdZoomFitWindow = 25535,
    CmdFitX = 25536,
    CmdFitXY = 25537,
    CmdFitY = 25538,
    CmdZoomIn = 25540,
    CmdZoomOut = 25541,
    CmdRezoom = 25543,
    CmdPlotCursor = 25072, // read-out at the shared cursor
    CmdReselectXRange = 25086,
    CmdCropRoi2d = 25091,
    CmdRoiBinary = 25563,
    CmdSelectXRange = 25526, // 1-D mouse mode: the x range ROI
    CmdLockWindowLevel = 25522,
    CmdStackWindowLevel = 25524,

    // Per-array variants of the view commands: the first, second and third array of a view
    // (the red, green and blue planes of an RGB view, the x and y data of an x-y view).
    CmdChannelIR = 25041,
    CmdChannelIG = 25042,
    CmdChannelIB = 25043,
    CmdChannelMagR = 25048,
    CmdChannelMagG = 25049,
    CmdChannelMagB = 25050,
    CmdChannelPhaseR = 25054,
    CmdChannelPhaseG = 25055,
    CmdChannelPhaseB = 25056,
    CmdChannelQR = 25062,
    CmdChannelQG = 25063,
    CmdChannelQB = 25064,
    CmdEditData = 25195, // "edit data": an edit grid on the view's (first) array
    CmdEditDataR = 25196,
    CmdEditDataG = 25197,
    CmdEditDataB = 25198,
    CmdZeroInsideKeyView = 25527, // Delete, translated for the selected windows

    // Reselecting one ROI array (the range CmdReselectFirst..CmdReselectLast).
    CmdReselectAngle = 25110,
    CmdReselectComposite = 25111,
    CmdReselectDraw = 25112,
    CmdReselectEllipse = 25113,
    CmdReselectLines = 25114,
    CmdReselectProfile = 25115,
    CmdReselectRect = 25116,
    CmdReselectX = 25117,
    CmdReselectY = 25118,

    // Zoom presets (the range CmdZoomPresetFirst..CmdZoomPresetLast).
    CmdZoom100 = 25529,
    CmdZoom200 = 25530,
    CmdZoom25 = 25531,
    CmdZoom400 = 25532,
    CmdZoom50 = 25533,

    // Orientation modes: which data axes a view shows as its x, y, z and t.
    CmdOrientXyzt = 25397,
    CmdOrientXzyt = 25398,
    CmdOrientXtyz = 25394,
    CmdOrientYzxt = 25402,
    CmdOrientYtxz = 25399,
    CmdOrientZtxy = 25403,

    // Transposes done by the desktop functions, told to the views that show the array
    // (the whole array, then its first and second slot).
    CmdTransposedXy = 25483,
    CmdTransposedXyR = 25484,
    CmdTransposedXyG = 25485,
    CmdTransposedXz = 25487,
    CmdTransposedXzR = 25488,
    CmdTransposedXzG = 25489,
    CmdTransposedYz = 25495,
    CmdTransposedYzR = 25496,
    CmdTransposedYzG = 25497,

    // Menu ids of the data menus that the main frame forwards or runs as desktop functions.
    CmdMenuEditData = 25253,
    CmdMenuChannelI = 25271,
    CmdMenuChannelIR = 25272,
    CmdMenuChannelIG = 25273,
    CmdMenuChannelIB = 25274,
    CmdMenuChannelMag = 25276,
    CmdMenuChannelMagR = 25277,
    CmdMenuChannelMagG = 25278,
    CmdMenuChannelMagB = 25279,
    CmdMenuChannelPhase = 25282,
    CmdMenuChannelPhaseR = 25283,
    CmdMenuChannelPhaseG = 25284,
    CmdMenuChannelPhaseB = 25285,
    CmdMenuChannelQ = 25286,
    CmdMenuChannelQR = 25287,
    CmdMenuChannelQG = 25288,
    CmdMenuChannelQB = 25289,
    CmdMenuHistogramPlane = 25291,
    CmdMenuHistogramVolume = 25292,
    CmdMenuHistogramPerPlane = 25293,
    CmdMenuCrop1d = 25223,
    CmdMenuZeroInsidePlane1d = 25224,
    CmdMenuZeroInsideAll1d = 25225,
    CmdMenuZeroOutsidePlane1d = 25226,
    CmdMenuZeroOutsideAll1d = 25227,
    CmdMenuCrop2d = 25228,
    CmdMenuZeroInsideSlice2d = 25230,
    CmdMenuZeroOutsideSlice2d = 25232,
    CmdMenuZoomIn = 25373,
    CmdMenuZoomOut = 25374,
    CmdMenuRezoom = 25375,

    // Help menu.
    CmdHelpQuilvar = 25207,
    CmdHelpFramework = 25208,
    CmdHelpAbout = 57664,
};

} // namespace qv
