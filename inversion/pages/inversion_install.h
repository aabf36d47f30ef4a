#pragma once
// How the wave-inversion tool joins the program: the parameter sets are read from the
// preferences after "mu_estimation_options", the window's template takes its place among
// the templates, and the main frame's "wave inversion" command opens the window.
//
// Start-up calls RegisterInversion once, before the application's InitInstance.

class COstrelApp;

namespace qv {

void RegisterInversion(COstrelApp& app);

} // namespace qv
