#pragma once

/// Gives assistive technology the window's own view of its controls, in every window made after
/// it: Form1 with a hidden check box -> the check box is no child of the window; its StatusLine ->
/// a notification.
void InstallAccessibleInterfaces();
