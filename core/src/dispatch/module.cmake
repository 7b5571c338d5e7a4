korvale_module(dispatch DEPS base json model store logbooks session requests handlers qrz cabrillo cty field programs lotw)
