#pragma once
// The lookup driver prepared as the start-up sequence prepares it, on the open gateway: its
// settings and the mask file in the program folder. OlvidaConsultas undoes it (the driver,
// its settings and any test's way of showing the dialogs).
void PreparaConsultas();
void OlvidaConsultas();
