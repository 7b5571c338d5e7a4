korvale_module(json DIR base/json DEPS base)
