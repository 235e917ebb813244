"""The one error that the AArch64 machine's tools raise."""


class Refusal(Exception):
    """Why the machine cannot do what was asked, in one line for the user."""
