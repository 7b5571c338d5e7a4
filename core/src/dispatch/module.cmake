korvale_module(dispatch LAYER requests DEPS base json model store logbooks session requests handlers qrz eqsl cabrillo cty field programs lotw)
