#pragma once
// The e-mail client behind EnviarEMail: the program's start and the widget test main install it.
void InstalarEnvioEMailVentanas();
